/*
 * Hands the arguments after the program name to the manifest tool.
 */
#include "installer/package/PackageManifestTool.h"

#include <iostream>

int main(int argc, char** argv) {
    return tonvik::runPackageManifestTool(std::vector<std::string>(argv + 1, argv + argc),
                                          std::cerr);
}
