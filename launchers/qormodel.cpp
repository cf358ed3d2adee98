// qormodel: opens the maker's web page for more models in the user's browser.
#include "launch.h"

int main() { return launch::exec_opener(launch::maker_site() + "models.htm"); }
