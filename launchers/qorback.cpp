// qorback: opens the maker's web page for more backgrounds in the user's browser.
#include "launch.h"

int main() { return launch::exec_opener(launch::maker_site() + "backgrounds.htm"); }
