#include "receipts/NetworkTestPage.h"

namespace velto::receipts {

QByteArray networkTestPage()
{
    // ESC $ 0 0: print from the left edge of the line; FS .: out of double-byte characters, so
    // every byte of a text is one character.
    const QByteArray lineStart = QByteArrayLiteral("\x1b\x24\x00\x00");
    const QByteArray singleByte = QByteArrayLiteral("\x1c\x2e");
    QByteArray page;
    page += lineStart;
    page += QByteArrayLiteral("\x1b\x61\x31"); // ESC a 1: centred, for both lines
    page += QByteArrayLiteral("\x1d\x21\x11"); // GS !: double width and height
    page += singleByte;
    page += QByteArrayLiteral("Welcome to Velto App\n");
    page += lineStart;
    page += QByteArrayLiteral("\x1d\x21\x00"); // GS !: normal size
    page += singleByte;
    page += QByteArrayLiteral("Test print successful\n");
    page += QByteArrayLiteral("\x1b\x64\x03"); // ESC d 3: print and feed three lines
    page += QByteArray(5, '\n');
    page += QByteArrayLiteral("\x1d\x56\x30"); // GS V 0: full cut
    return page;
}

} // namespace velto::receipts
