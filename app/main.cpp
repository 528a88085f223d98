#include <cstdio>

int main() {
    std::puts(
        "Quorvane: the actor framework is built; the settings store, the headset link and the "
        "viewer's windows are not built yet, so there is nothing to show.");
    return 0;
}
