/*
 * Runs the builder from arguments to files: it parses the options, reads the objects, links them,
 * adds the resources and options sections, and only then writes the outputs asked for. Exceptions
 * derived from std::exception become text in the error string.
 */
#include "ImageBuilder.h"

#include "BuilderOptions.h"
#include "ImageBuildError.h"
#include "ImageLinker.h"
#include "ImageResources.h"
#include "ImageWriter.h"

bool RunImageBuilder(const std::vector<std::string>& arguments, std::string& error) {
  error.clear();
  try {
    BuilderOptions options = BuilderOptions::Parse(arguments);
    if (options.help) {
      error = kImageBuilderUsage;
      return true;
    }
    std::vector<ElfObject> objects;
    for (const auto& path : options.objects) objects.push_back(ElfObject::Read(path));
    ImageSections image;
    LinkImage(objects, options, image);
    image.resources = ResourcesSection(options.resources);
    image.options = OptionsSection(options.options);
    if (!options.output.empty()) WriteAppendedImage(image, options.appendTo, options.output);
    if (!options.partsDirectory.empty()) WriteImageParts(image, options.partsDirectory, options.omitEmptyParts);
    return true;
  } catch (const ImageBuildError& failure) {
    // ImageBuildError is itself a std::exception, so its handler must come first to keep its
    // message without the prefix.
    error = failure.what();
  } catch (const std::exception& failure) {
    error = std::string("unexpected failure: ") + failure.what();
  }
  return false;
}
