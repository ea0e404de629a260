// The program's own icon, drawn at the sizes desktops ask for.
#pragma once
#include <QIcon>

QIcon ProgramIcon();
