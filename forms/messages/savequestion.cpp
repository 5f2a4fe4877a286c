#include "forms/messages/savequestion.h"

#include "forms/messages/messenger.h"

#include <QFileInfo>

namespace varnet::forms {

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
            messenger.tell(QStringLiteral("    ") + choice->path + LineBreak + LineBreak +
                               QStringLiteral("    is a folder. Choose a file name."),
                           Picture::Exclamation);
        } else if (messenger.ask(QStringLiteral("    ") + file.fileName() +
                                 QStringLiteral(" already exists.") + LineBreak + LineBreak +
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
                   LineBreak + LineBreak + reason;
    if (QFileInfo(path).isFile())
        text += LineBreak + LineBreak + QStringLiteral("The file that was there is unchanged.");
    messenger.tell(text, Picture::Exclamation);
}

} // namespace varnet::forms
