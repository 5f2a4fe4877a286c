#pragma once

// A list's selection handler runs for the positions the program sets as well
// as for the user's choices. A window that sets positions in its own lists
// counts them in one integer; while a SelectionGuard on that counter lives,
// the handlers see it above zero and know the change is the program's.
//
//   {
//       SelectionGuard guard(m_guardDepth);
//       m_monthList->setListIndex(month - 1);   // the handler draws nothing
//   }
//
// Guards nest: a routine that sets lists may call another that does.

namespace varnet::platform {

class SelectionGuard {
public:
    explicit SelectionGuard(int& depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~SelectionGuard() { --m_depth; }
    SelectionGuard(const SelectionGuard&) = delete;
    SelectionGuard& operator=(const SelectionGuard&) = delete;

private:
    int& m_depth;
};

} // namespace varnet::platform
