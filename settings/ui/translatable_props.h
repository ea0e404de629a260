// The texts of a Qt object under the property names the translator's rules speak of: Caption, Hint, Text,
// Columns and the QString properties of the program's own classes.
#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

// A text property, or a collection whose items each have text properties of their own.
struct TTranslatableProp {
    std::string Name;
    std::function<QString()> Get;
    std::function<void(const QString&)> Set;
    bool IsCollection = false;
    std::vector<std::vector<TTranslatableProp>> Items;
};

// The object's translatable properties in name order. Qt's properties appear under one name each:
// the caption (a window's title, a button's, label's or action's text, a group box's or menu's title, a tab
// page's tab text) as "Caption", a tool tip as "Hint", an edit's contents as "Text", the column headers of
// tree and table widgets as the collection "Columns" with the item property "Caption". A property of a
// class of ours (one whose name does not start with "Q") keeps its own name.
std::vector<TTranslatableProp> GetTranslatableProps(QObject* object);

// The action a control takes its texts from: a tool button's default action, or an "action" property.
QObject* BoundAction(QObject* object);

// The name the rules see: objectName, with the names of Qt's own inner parts ("qt_", "_q_") counting as none.
std::string ComponentName(const QObject* object);
