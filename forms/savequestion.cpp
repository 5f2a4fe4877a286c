#include "forms/savequestion.h"

#include "forms/messenger.h"

#include <QFileInfo>

namespace varnet::forms {

namespace {

// Message texts break lines with line feed then carriage return.
const QString Break = QStringLiteral("\n\r");

} // namespace

std::optional<platform::SaveChoice> askFileToWrite(Messenger& messenger, QWidget* parent,
                                                   platform::SaveRequest request)
{
    for (;;) {
        std::optional<platform::SaveChoice> choice = platform::askSaveFile(parent, request);
        if (!choice)
            return std::nullopt;
        const QFileInfo file(choice->path);
        if (!file.exists())
            return choice;
        if (file.isDir()) {
            messenger.tell(QStringLiteral("    ") + choice->path + Break + Break +
                               QStringLiteral("    is a folder. Choose a file name."),
                           Picture::Exclamation);
        } else if (messenger.ask(QStringLiteral("    ") + file.fileName() +
                                 QStringLiteral(" already exists.") + Break + Break +
                                 QStringLiteral("    Replace it?"))) {
            return choice;
        }
        request.suggested = choice->path;
        request.type = choice->type;
    }
}

void tellNotWritten(Messenger& messenger, const QString& what, const QString& path,
                    const QString& reason)
{
    QString text = what + QStringLiteral(" could not be written to ") + path + QStringLiteral(":") +
                   Break + Break + reason;
    if (QFileInfo(path).isFile())
        text += Break + Break + QStringLiteral("The file that was there is unchanged.");
    messenger.tell(text, Picture::Exclamation);
}

} // namespace varnet::forms
