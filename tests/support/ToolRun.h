#pragma once

// A program of tools/ run as its user runs it: how it ended and what it printed.

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace velto::test {

struct ToolRun
{
    int exitCode = -1; // also when it crashed or did not end within a minute
    QString out;
    QString err;

    // The number after "<label>: " at the start of a line of what it printed, or -1.
    int number(const QString& label) const
    {
        const QRegularExpression re(QStringLiteral("^%1: (\\d+)").arg(QRegularExpression::escape(label)),
                                    QRegularExpression::MultilineOption);
        const auto m = re.match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
};

inline ToolRun runTool(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    ToolRun run;
    if (!tool.waitForFinished(60000))
        return run;
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

} // namespace velto::test
