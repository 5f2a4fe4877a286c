#include "book/editing/bookchange.h"

#include <algorithm>

namespace varnet {

bool BookChange::concerns(int viewCard, std::string_view viewKey) const
{
    if (tables == 0)
        return false;
    if (wholeBook || viewCard == 0)
        return true;
    if (renumbered)
        return viewCard >= card;
    if (!keys.empty() && !viewKey.empty())
        return std::binary_search(keys.begin(), keys.end(), viewKey);
    return card == 0 || card == viewCard;
}

BookChange BookChange::everything()
{
    BookChange change;
    change.tables = AllTables;
    change.wholeBook = true;
    return change;
}

} // namespace varnet
