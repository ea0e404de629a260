// The program's own pictures, drawn at the sizes asked for: its icon and the picture of image documents.
#pragma once
#include <QIcon>
#include <QPixmap>

QIcon ProgramIcon();
QPixmap PicturePage(int size);
