// Command-line entry while the application is being built: prints what the
// shared model knows so far.
#include <iostream>

int main() {
    std::cout << "Brevanto: the application is not built yet.\n";
    return 0;
}
