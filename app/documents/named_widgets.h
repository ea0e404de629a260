// Labels and buttons made with an object name, so that tests and the translator find them.
#pragma once
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

inline QLabel* NamedLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setText(text);
    return label;
}

inline QPushButton* NamedButton(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    return button;
}
