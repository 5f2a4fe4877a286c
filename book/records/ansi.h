#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace varnet {

// Conversion between the book's 8-bit texts (Windows-1252) and QString. Bytes
// that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
// C1 control of the same value and back, so every byte string survives a round
// trip. A character that Windows-1252 cannot hold becomes '?'.
QString fromAnsi(std::string_view bytes);
std::string toAnsi(QStringView text);
// As toAnsi, for a text from outside the book (a statement file): the five C1
// controls that stand for the undefined bytes are no characters of
// Windows-1252 there, and become '?' as well.
std::string toDefinedAnsi(QStringView text);

} // namespace varnet
