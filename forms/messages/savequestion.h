#pragma once

// Where the program writes a file the user asked for (an exported view, a
// PDF, a chart): the Save dialog, then, for a file that is there already, the
// question whether to replace it; and the message when the file could not be
// written. Both go through the Messenger, like every message of the program.

#include "platform/opendialog.h"

#include <QString>

#include <optional>

class QWidget;

namespace varnet::forms {

class Messenger;

// Shows the Save dialog for `request`. When the chosen file exists, asks
// whether to replace it; No shows the dialog again on the name chosen, so the
// user can pick another. Nothing when the user cancelled the dialog.
std::optional<platform::SaveChoice> askFileToWrite(Messenger& messenger, QWidget* parent,
                                                   platform::SaveRequest request);

// Tells that `what` ("The view") could not be written to `path`, with the
// system's `reason`, and that a file already at `path` is as it was.
void tellNotWritten(Messenger& messenger, const QString& what, const QString& path,
                    const QString& reason);

} // namespace varnet::forms
