#pragma once

namespace host {

// First thing in main, before QApplication or any web engine object exists:
// takes away what the inherited environment could inject into the embedded
// browser (its executable, its arguments, its debugger, its data folder).
void hardenProcess();

} // namespace host
