// Saves a file through the editor, as a document window does, for tests that kill it half-way.
//   editor_save_peer PATH NEWTEXT STEP   loads PATH, replaces its text by NEWTEXT's (LF line ends), saves
//                                         it; an in-place save stops at the moment STEP (inplace_stop.h)
#include "editor/control/quillopane.h"
#include "inplace_stop.h"
#include "platform/safe_file.h"
#include <QApplication>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: editor_save_peer PATH NEWTEXT STEP\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bmtest::StopInPlaceSaveAt(argv[3]);
    try {
        TQuillopane editor;
        editor.LoadFromFile(argv[1]);
        editor.SelectAll();
        editor.ReplaceSelection(ReadWholeFile(argv[2]));
        editor.SetSaveFormat(sfUNIX);
        editor.SaveToFile(argv[1]);
        std::cout << "saved" << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
        return 1;
    }
}
