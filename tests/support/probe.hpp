// Every question a user can ask the model at one place of one file: the regression
// runs of odd inputs and the fuzz target ask them all, to find any that crashes.
#pragma once

#include <string>

#include <sorvane/sorvane.h>

namespace probe {

// Asks the symbol at the position, the visible symbols there (all, and by the name under
// the cursor), the name-and-path and type-for-name-and-path of the dotted expression
// before it, the file's outline, and completion and identification at it. The line
// counts from 0 and the column from 1, as the model's queries take them; completion
// gets the same place with its column from 0. Any value is accepted, in range or not.
// Answers are dropped.
void ask_everything(SorvaneCodeDom *codedom, const char *path, const std::string &text, int line,
                    int column);

// The dump of the whole model, printed into nothing.
void dump_quietly(SorvaneCodeDom *codedom);

} // namespace probe
