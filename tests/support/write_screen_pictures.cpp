// Draws the README's pictures of the screens with the real paysetup (tools/screenshots):
//   write_screen_pictures PAYSETUP DIRECTORY
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/support/screen_pictures.h"
#include "tests/support/svg_picture.h"

// Takes a picture for each script in pictureScripts() and writes it as an SVG named after the
// script, then prints its path. Exit status 2 means wrong arguments; 1 means an exception, which
// ends the run but keeps the pictures already written.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: write_screen_pictures PAYSETUP DIRECTORY\n";
    return 2;
  }
  const std::filesystem::path directory = argv[2];
  try {
    for (const testing_support::PictureScript& script : testing_support::pictureScripts()) {
      const std::filesystem::path file = directory / (std::string(script.name) + ".svg");
      // The program path is made absolute so that it still resolves from another working
      // directory.
      std::ofstream(file, std::ios::binary) << testing_support::svgOf(
          testing_support::takePicture(script, std::filesystem::absolute(argv[1])));
      std::cout << file.string() << "\n";
    }
  } catch (const std::exception& error) {
    std::cerr << "write_screen_pictures: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
