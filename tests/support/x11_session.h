// Tests of what other X programs see: the binary runs under an Xvfb of its own on the xcb platform
// (test_main_x11.cpp), and outside programs are run while the event loop serves the clipboard.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

namespace bmtest {

// Runs a program while the event loop goes on; its standard output, "<failed>" when it ended with an error,
// "<not started>" or "<timed out>".
std::string RunServed(const QString& program, const QStringList& args, const QByteArray& input = {});

} // namespace bmtest
