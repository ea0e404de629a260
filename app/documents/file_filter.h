// File-dialog filters as the program stores them ("Caption|masks|Caption|masks", masks split by ";").
#pragma once
#include <QStringList>
#include <string>

// "Caption|masks|..." as the name filters of a file dialog: "Caption (mask mask)".
QStringList FilterToNameFilters(const std::string& filter);
