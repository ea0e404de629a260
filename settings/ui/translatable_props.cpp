/*
 * Collects the texts of a Qt object as a sorted list of named getter and setter pairs, so that
 * widgets, actions, tab pages and header cells can be treated alike. A fixed table supplies Qt's
 * own texts, then come the column headers, then the string properties of non-Qt classes. The
 * callbacks keep raw pointers, so a list is valid only while the object and its header items live.
 * Two further helpers find the action behind a control and the name its rules go by.
 */
#include "translatable_props.h"
#include "platform/codepage.h"
#include "platform/strutil.h"
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

namespace {

QTabWidget* TabsOfPage(QObject* o)
{
    // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
    // grandparent. The indexOf check rejects other widgets that happen to sit at that depth.
    auto* page = qobject_cast<QWidget*>(o);
    QWidget* stack = page ? page->parentWidget() : nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack ? stack->parentWidget() : nullptr);
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

// An action's tool tip is its text until one is set; only a tip of its own is a text of its own.
QString StrippedActionText(QString s)
{
    s.remove(QStringLiteral("..."));
    // Removing a '&' moves the next character to i and ++i steps over it, so "&&" leaves one '&':
    // "Save && &Exit..." ends as "Save & Exit".
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s.at(i) == u'&')
            s.remove(i, 1);
    return s.trimmed();
}

TTranslatableProp TextProp(const char* name, std::function<QString()> get, std::function<void(const QString&)> set)
{
    return {name, std::move(get), std::move(set), false, {}};
}

template <class T>
bool Is(QObject* o)
{
    return qobject_cast<T*>(o) != nullptr;
}

bool HasOwnToolTip(QObject* o)
{
    auto* a = qobject_cast<QAction*>(o);
    return a && a->toolTip() != StrippedActionText(a->text());
}

bool IsTabPage(QObject* o)
{
    return TabsOfPage(o) != nullptr;
}

TTranslatableProp TabText(QObject* o, const char* name)
{
    auto* page = qobject_cast<QWidget*>(o);
    // The index is looked up on each call, so the callbacks still hit the right tab after tabs
    // have been moved. The page must still belong to a tab widget when they run.
    return TextProp(name, [page] { return TabsOfPage(page)->tabText(TabsOfPage(page)->indexOf(page)); },
                    [page](const QString& s) { TabsOfPage(page)->setTabText(TabsOfPage(page)->indexOf(page), s); });
}

TTranslatableProp TabToolTip(QObject* o, const char* name)
{
    auto* page = qobject_cast<QWidget*>(o);
    return TextProp(name, [page] { return TabsOfPage(page)->tabToolTip(TabsOfPage(page)->indexOf(page)); },
                    [page](const QString& s) { TabsOfPage(page)->setTabToolTip(TabsOfPage(page)->indexOf(page), s); });
}

template <class T, auto Get, auto Set>
TTranslatableProp Member(QObject* o, const char* name)
{
    T* t = qobject_cast<T*>(o);
    return TextProp(name, [t] { return (t->*Get)(); }, [t](const QString& s) { (t->*Set)(s); });
}

// One row per Qt class and property; the first row that applies gives the object its property of that name.
struct TQtTextRow {
    const char* name;
    bool (*applies)(QObject*);
    TTranslatableProp (*make)(QObject*, const char* name);
};

template <class T, auto Get, auto Set>
constexpr TQtTextRow Row(const char* name)
{
    return {name, Is<T>, Member<T, Get, Set>};
}

// Order matters: the tab page rows and the specific classes precede the QWidget rows, which fit
// any widget. A label used as a tab page thus gets its tab text as Caption, not its own text; a
// line edit gets its contents as Text and its window title as Caption.
const TQtTextRow kQtTexts[] = {
    Row<QAction, &QAction::text, &QAction::setText>("Caption"),
    {"Hint", HasOwnToolTip, Member<QAction, &QAction::toolTip, &QAction::setToolTip>},
    {"Caption", IsTabPage, TabText},
    {"Hint", IsTabPage, TabToolTip},
    Row<QAbstractButton, &QAbstractButton::text, &QAbstractButton::setText>("Caption"),
    Row<QLabel, &QLabel::text, &QLabel::setText>("Caption"),
    Row<QGroupBox, &QGroupBox::title, &QGroupBox::setTitle>("Caption"),
    Row<QMenu, &QMenu::title, &QMenu::setTitle>("Caption"),
    Row<QLineEdit, &QLineEdit::text, &QLineEdit::setText>("Text"),
    Row<QWidget, &QWidget::windowTitle, &QWidget::setWindowTitle>("Caption"),
    Row<QWidget, &QWidget::toolTip, &QWidget::setToolTip>("Hint"),
};

// The column headers of the item widgets, as the collection "Columns".
void AddColumns(QObject* o, std::vector<TTranslatableProp>& props)
{
    TTranslatableProp columns{"Columns", {}, {}, true, {}};
    if (auto* tree = qobject_cast<QTreeWidget*>(o)) {
        QTreeWidgetItem* header = tree->headerItem();
        for (int i = 0; i < tree->columnCount(); ++i)
            columns.Items.push_back({TextProp("Caption", [header, i] { return header->text(i); },
                                              [header, i](const QString& s) { header->setText(i, s); })});
    } else if (auto* table = qobject_cast<QTableWidget*>(o)) {
        for (int i = 0; i < table->columnCount(); ++i) {
            QTableWidgetItem* item = table->horizontalHeaderItem(i);
            if (!item) {
                // A column without a header item adds an empty entry, so later entries keep their
                // column number as index: with no item in column 1, column 2 is still Items[2].
                columns.Items.emplace_back();
                continue;
            }
            columns.Items.push_back({TextProp("Caption", [item] { return item->text(); },
                                              [item](const QString& s) { item->setText(s); })});
        }
    } else {
        return;
    }
    props.push_back(std::move(columns));
}

bool Taken(const std::vector<TTranslatableProp>& props, const std::string& name)
{
    return std::any_of(props.begin(), props.end(), [&](const TTranslatableProp& p) { return SameTextAscii(p.Name, name); });
}

// The QString properties that classes of ours declare.
void AddOwnProperties(QObject* o, std::vector<TTranslatableProp>& props)
{
    // Walks from the object's own class upwards and stops at the first class whose name starts
    // with 'Q'. A property redeclared in a derived class is met first, and Taken then drops the
    // base class's one.
    for (const QMetaObject* m = o->metaObject(); m && m->className()[0] != 'Q'; m = m->superClass()) {
        for (int i = m->propertyOffset(); i < m->propertyCount(); ++i) {
            const QMetaProperty p = m->property(i);
            if (p.metaType().id() != QMetaType::QString || !p.isWritable() || Taken(props, p.name()))
                continue;
            props.push_back(TextProp(p.name(), [o, p] { return p.read(o).toString(); },
                                     [o, p](const QString& s) { p.write(o, s); }));
        }
    }
}

} // namespace

std::vector<TTranslatableProp> GetTranslatableProps(QObject* object)
{
    std::vector<TTranslatableProp> props;
    if (!object)
        return props;
    for (const TQtTextRow& row : kQtTexts)
        if (!Taken(props, row.name) && row.applies(object))
            props.push_back(row.make(object, row.name));
    AddColumns(object, props);
    AddOwnProperties(object, props);
    std::stable_sort(props.begin(), props.end(), [](const TTranslatableProp& a, const TTranslatableProp& b) {
        return CompareTextAscii(a.Name, b.Name) < 0;
    });
    return props;
}

QObject* BoundAction(QObject* object)
{
    if (auto* button = qobject_cast<QToolButton*>(object); button && button->defaultAction())
        return button->defaultAction();
    // Declared properties come first, then dynamic ones; a property of the right name that holds
    // no QAction doesn't end the search. The object must not be null, which TranslateComponent
    // checks before calling.
    const QMetaObject* m = object->metaObject();
    for (int i = 0; i < m->propertyCount(); ++i)
        if (SameTextAscii(m->property(i).name(), "action"))
            if (auto* a = qobject_cast<QAction*>(m->property(i).read(object).value<QObject*>()))
                return a;
    for (const QByteArray& name : object->dynamicPropertyNames())
        if (SameTextAscii(name.toStdString(), "action"))
            if (auto* a = qobject_cast<QAction*>(object->property(name.constData()).value<QObject*>()))
                return a;
    return nullptr;
}

std::string ComponentName(const QObject* object)
{
    const std::string name = QStringToBytes(object->objectName());
    // The empty result makes the translator skip the texts of such inner parts, while their
    // children are still visited.
    return name.starts_with("qt_") || name.starts_with("_q_") ? std::string() : name;
}
