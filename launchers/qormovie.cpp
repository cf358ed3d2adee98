// qormovie: opens the maker's web page for movie kits in the user's browser.
#include "launch.h"

int main() { return launch::exec_opener(launch::maker_site() + "movies.htm"); }
