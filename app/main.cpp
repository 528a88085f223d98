// The viewer's entry: the application object theApp does the rest.
#include "platform/win/win_app.hpp"

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
