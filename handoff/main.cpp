#include <iostream>

#include "handoff/handoff.h"
#include "handoff/tw_display.h"
#include "textwin/screen.h"

int main() {
    // Without a terminal on standard input and output the kit says so and
    // ends the program with exit code 1, before anything is opened.
    tw::start();
    int code = 1;
    std::string message;
    {
        tw_display display;
        handoff_app app(display, open_serial_port);
        code = app.run();
        message = app.final_message();
    }
    tw::end();
    if (!message.empty()) std::cerr << message << "\n";
    return code;
}
