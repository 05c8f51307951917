/*
 * Loads a dialog's .ui file without the host and checks that the driver could work with it. Each
 * control in the driver's table must exist once, have the right class and lie inside the X2Form
 * frame. Sample texts are then filled in, and only after that are sizes, overlaps and edges
 * measured, because the text decides whether a label fits. Problems are collected in one list, so
 * a run reports them together, and a picture is saved on request. The exit code is 0 when nothing
 * was found, 1 for a problem or an unusable .ui file, and 2 for wrong arguments.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QUiLoader>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The host draws the frame of class X2Form; here it is a plain QFrame.
class HostLikeLoader : public QUiLoader
{
public:
    // QUiLoader calls this for the widgets it builds. The name is set on the frame because main
    // looks it up by object name, and the parent owns the frame.
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        if (className == QLatin1String("X2Form"))
        {
            auto* frame = new QFrame(parent);
            frame->setObjectName(name);
            return frame;
        }
        return QUiLoader::createWidget(className, parent, name);
    }
};

// One control the driver expects: name is the Qt object name, and kind is compared with the exact
// class name, so a subclass does not pass.
struct DriverControl
{
    const char* name;
    const char* kind;
    // What the driver writes into it on a linked controller (null: left as designed).
    const char* sampleText;
};

// Every control the driver reads, writes, enables or answers events of, with
// texts of the form a controller gives.
const DriverControl kDriverControls[] = {
    {"pushButton", "QPushButton", nullptr},
    {"pushButton_2", "QPushButton", nullptr},
    {"pushButton_3", "QPushButton", nullptr},
    {"pushButton_4", "QPushButton", nullptr},
    {"alignmentType", "QLabel",
     "German equatorial (asymmetrical): alignment Polar, meridian avoidance Full(GEM); the link sets it for the mount "
     "chosen in TheSkyX"},
    {"siteName", "QLabel", "Hilltop Observatory"},
    {"longitude", "QLabel", "71:03:32W"},
    {"latitude", "QLabel", "42:21:36N"},
    {"timezone", "QLabel", "05:30W"},
    {"time_date", "QLabel", "22/12/26 - 21:07:03"},
    {"activeFault", "QLabel", "None"},
    {"traceExchanges", "QCheckBox", nullptr},
    {"tracePath", "QLabel",
     "On: writing every exchange to /home/you/Library/Application Support/Software Bisque/TheSkyX Professional "
     "Edition/VORK-trace.txt (4 MiB at most, then it becomes VORK-trace-previous.txt beside it and a new file starts)"},
};

void report(std::vector<std::string>& problems, const QString& problem)
{
    problems.push_back(problem.toStdString());
}

QString describe(const QWidget* widget)
{
    return QStringLiteral("%1 (%2)").arg(widget->objectName(), QLatin1String(widget->metaObject()->className()));
}

// A text that does not fit its control is cut when the host draws it.
void checkTextFits(const QWidget* widget, std::vector<std::string>& problems)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
    {
        const QRect room = label->contentsRect();
        // A wrapping label is given its own width, so only its height can be too large. Without
        // wrapping, the text is measured as one line and both directions count.
        const QSize needed = label->wordWrap() ? QSize(room.width(), label->heightForWidth(room.width()))
                                               : label->fontMetrics().size(Qt::TextSingleLine, label->text());
        if (needed.width() > room.width() || needed.height() > room.height())
            report(problems, QStringLiteral("%1: \"%2\" needs %3x%4 pixels, has %5x%6")
                                 .arg(describe(widget), label->text())
                                 .arg(needed.width())
                                 .arg(needed.height())
                                 .arg(room.width())
                                 .arg(room.height()));
    }
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
    {
        // Check boxes come here too. The size hint includes the style's padding and indicator, so
        // a button can be reported although the bare letters would fit.
        if (button->sizeHint().width() > button->width() || button->sizeHint().height() > button->height())
            report(problems, QStringLiteral("%1: \"%2\" needs %3x%4 pixels, has %5x%6")
                                 .arg(describe(widget), button->text())
                                 .arg(button->sizeHint().width())
                                 .arg(button->sizeHint().height())
                                 .arg(button->width())
                                 .arg(button->height()));
    }
}

// Group boxes frame the controls drawn over them; every other pair of
// controls must keep apart, and each control sits wholly inside or outside a group box.
void checkLayout(const QWidget& form, std::vector<std::string>& problems)
{
    std::vector<QWidget*> controls;
    std::vector<QGroupBox*> groups;
    // A widget's geometry is relative to its parent. Taking direct children only keeps the
    // rectangles in the form's coordinates, where they can be compared with each other and with
    // form.rect().
    for (QWidget* child : form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    {
        if (auto* group = qobject_cast<QGroupBox*>(child))
            groups.push_back(group);
        else
            controls.push_back(child);
        if (!form.rect().contains(child->geometry()))
            report(problems, describe(child) + QStringLiteral(" reaches outside the X2Form frame"));
    }
    for (size_t i = 0; i < controls.size(); ++i)
    {
        checkTextFits(controls[i], problems);
        // Starting at i + 1 visits each pair once. Controls that merely touch pass: one at x 0
        // with width 100 covers 0 to 99 and does not intersect a neighbour at 100.
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (controls[i]->geometry().intersects(controls[j]->geometry()))
                report(problems, describe(controls[i]) + QStringLiteral(" overlaps ") + describe(controls[j]));
        for (const QGroupBox* group : groups)
        {
            // The top of the contents rectangle is the height the title takes. With a group at y
            // 50 and a title of 20, inner starts at y 70, so a control at y 60 touches the group
            // without lying in inner and is reported.
            const QRect inner = group->geometry().adjusted(0, group->contentsRect().top(), 0, 0);
            if (group->geometry().intersects(controls[i]->geometry()) && !inner.contains(controls[i]->geometry()))
                report(problems,
                       describe(controls[i]) + QStringLiteral(" crosses the edge or title of ") + describe(group));
        }
    }
}

int usage()
{
    std::fprintf(stderr, "usage: dialog-preview --ui FILE [--png FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
#ifndef Q_OS_MACOS
    // Without a display the picture is drawn offscreen, as the check needs no window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // The platform plug-in is chosen in this constructor, so the environment variable has to be
    // set before it. No widget may be created until it has run.
    QApplication application(argc, argv);
    QString uiPath;
    QString pngPath;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i)
    {
        // An option in last place has no file after it and falls through to usage(). The increment
        // steps over the value, so that it is not read as an option.
        if (arguments[i] == QLatin1String("--ui") && i + 1 < arguments.size())
            uiPath = arguments[++i];
        else if (arguments[i] == QLatin1String("--png") && i + 1 < arguments.size())
            pngPath = arguments[++i];
        else
            return usage();
    }
    if (uiPath.isEmpty())
        return usage();

    QFile file(uiPath);
    if (!file.open(QFile::ReadOnly))
    {
        std::fprintf(stderr, "dialog-preview: cannot read %s\n", qPrintable(uiPath));
        return 1;
    }
    HostLikeLoader loader;
    // The loaded dialog has no parent, so this pointer owns it and the whole widget tree. Being
    // declared after the application, it is destroyed before it.
    std::unique_ptr<QWidget> dialog(loader.load(&file));
    if (!dialog)
    {
        std::fprintf(stderr, "dialog-preview: %s: %s\n", qPrintable(uiPath), qPrintable(loader.errorString()));
        return 1;
    }

    std::vector<std::string> problems;
    auto* form = dialog->findChild<QFrame*>(QStringLiteral("X2Form"));
    // QLabel and other classes derive from QFrame and would satisfy findChild, so the exact class
    // name is compared as well.
    if (!form || qstrcmp(form->metaObject()->className(), "QFrame") != 0)
    {
        std::fprintf(stderr, "dialog-preview: no X2Form frame in %s\n", qPrintable(uiPath));
        return 1;
    }
    for (const DriverControl& control : kDriverControls)
    {
        const QString name = QLatin1String(control.name);
        const QList<QWidget*> found = dialog->findChildren<QWidget*>(name);
        // The search covers all levels of the dialog. None found means a missing control, several
        // an ambiguous name; either way there is no single widget to examine further.
        if (found.size() != 1)
        {
            report(problems, QStringLiteral("%1: %2 controls of that name").arg(name).arg(found.size()));
            continue;
        }
        QWidget* widget = found.front();
        if (std::strcmp(widget->metaObject()->className(), control.kind) != 0)
            report(problems,
                   QStringLiteral("%1 is a %2, the driver needs a %3")
                       .arg(name, QLatin1String(widget->metaObject()->className()), QLatin1String(control.kind)));
        if (!form->isAncestorOf(widget))
            report(problems, name + QStringLiteral(" is outside the X2Form frame"));
        // The text must be in place before checkLayout measures the label. A control of another
        // class was reported above and is passed over here.
        if (control.sampleText)
            if (auto* label = qobject_cast<QLabel*>(widget))
                label->setText(QString::fromUtf8(control.sampleText));
    }
    // Ticked, as the trace path's sample text says.
    if (auto* trace = dialog->findChild<QCheckBox*>(QStringLiteral("traceExchanges")))
        trace->setChecked(true);
    if (dialog->findChildren<QDialogButtonBox*>().size() != 1)
        report(problems, QStringLiteral("no OK and Cancel buttons"));

    // Style and fonts are settled by polishing. Measuring before that could use other sizes than
    // the ones drawn.
    dialog->ensurePolished();
    dialog->resize(dialog->size());
    checkLayout(*form, problems);

    // grab() draws the dialog without showing a window. The picture is written even when problems
    // were found, so they can be looked at, and a failed save counts as a problem itself.
    if (!pngPath.isEmpty() && !dialog->grab().save(pngPath, "PNG"))
        report(problems, QStringLiteral("cannot write ") + pngPath);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "dialog-preview: %s\n", problem.c_str());
    if (!problems.empty())
        return 1;
    // The count is the number of rows in kDriverControls, not of widgets in the dialog. Without a
    // picture the last two strings are empty.
    std::printf("%s: %zu controls checked%s%s\n", qPrintable(uiPath), std::size(kDriverControls),
                pngPath.isEmpty() ? "" : ", rendered to ", qPrintable(pngPath));
    return 0;
}
