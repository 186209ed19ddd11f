#pragma once

#include <QString>

namespace velto {

// A message a state object wants shown; the view picks the snack bar for its kind. Built only
// through the factories, so every notice says what it is.
class Notice
{
public:
    enum class Kind
    {
        Plain,   // a plain snack bar
        Failure, // floating, red
        Warning, // floating, orange: a check that could not be made
        Success, // floating, green
    };

    static Notice plain(const QString& text) { return Notice(text, Kind::Plain); }
    static Notice failure(const QString& text) { return Notice(text, Kind::Failure); }
    static Notice warning(const QString& text) { return Notice(text, Kind::Warning); }
    static Notice success(const QString& text) { return Notice(text, Kind::Success); }

    // For signal arguments and the meta-type system only.
    Notice() = default;

    const QString& text() const { return m_text; }
    Kind kind() const { return m_kind; }
    // How long the snack bar stays.
    int seconds() const { return m_seconds; }
    // The icon (a Material name) the snack bar shows before the text; empty for its kind's own.
    const QString& icon() const { return m_icon; }
    // The same notice staying `seconds` (a confirmation that needs less than the usual four).
    Notice lasting(int seconds) const
    {
        Notice copy = *this;
        copy.m_seconds = seconds;
        return copy;
    }
    // The same notice with `icon` before its text in place of its kind's own.
    Notice withIcon(const QString& icon) const
    {
        Notice copy = *this;
        copy.m_icon = icon;
        return copy;
    }

private:
    Notice(const QString& text, Kind kind) : m_text(text), m_kind(kind) {}

    QString m_text;
    Kind m_kind = Kind::Plain;
    int m_seconds = 4;
    QString m_icon;
};

} // namespace velto
