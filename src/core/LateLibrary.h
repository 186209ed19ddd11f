#pragma once

#include <QLibrary>
#include <QString>

#include <functional>
#include <initializer_list>

namespace velto {

// A shared library opened at its first use rather than at the program's start, so that a start
// never loads it, nor the libraries it brings. It stays loaded for the rest of the process.
class LateLibrary
{
public:
    struct Name
    {
        QString file;
        int version = -1; // -1: the file name as it stands
    };

    // Opens the first of `names` that loads and lets `resolveAll` resolve its functions. The
    // reason when the library or one of its functions is missing, else an empty text.
    static QString open(std::initializer_list<Name> names, const QString& label,
                        const std::function<void(LateLibrary&)>& resolveAll);

    // `function` becomes the library's function `name`; a missing one is the failure.
    template <typename F> void resolve(F*& function, const char* name)
    {
        function = reinterpret_cast<F*>(m_library.resolve(name));
        if (!function && m_failure.isEmpty())
            m_failure = m_label + QStringLiteral(" has no ") + QLatin1String(name);
    }

private:
    explicit LateLibrary(const QString& label) : m_label(label) {}

    QLibrary m_library;
    QString m_label;
    QString m_failure;
};

} // namespace velto
