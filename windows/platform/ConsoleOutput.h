#pragma once

namespace prixolo {

// Makes standard output reach the console the program was started from. A Windows window
// program has none of its own, so --help and --version would print nowhere: it borrows its
// parent's console when output is not already sent to a file or a pipe. Elsewhere it does
// nothing.
void UseParentConsoleForOutput();

}  // namespace prixolo
