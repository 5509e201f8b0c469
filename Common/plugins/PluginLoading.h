// Installing and loading the plug-in libraries an image carries.
#pragma once

// Loads every 'QZPl' resource of the image as a plug-in library and calls
// its entry with the resolver; the result is not used.
long LoadPlugins();
