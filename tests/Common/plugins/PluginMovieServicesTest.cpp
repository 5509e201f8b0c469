// The movie functions plug-ins link against: what they answer without a
// movie toolkit and what they keep in a Movie object, and that the runtime
// executable exports them for the dynamic linker.
#include "Common/controls/ControlClasses.h"
#include "Common/controls/MovieObject.h"
#include "Common/files/MovieLayer.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/plugins/PluginMovieServices.h"
#include "support/DynamicSymbols.h"
#include "support/HeldObject.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

MovieObject* Movie(RuntimeObject* object)
{
    return reinterpret_cast<MovieObject*>(object);
}

TEST(PluginMovieServices, AMovieKeepsWhatAPluginGivesItAndNoToolkitIsLoaded)
{
    EXPECT_EQ(ZEFAenterMovies(), 0);
    EXPECT_FALSE(IsQuicktimeLoaded());
    EXPECT_EQ(ZEFAenterMovies(), 0) << "asked again";

    int toolkitMovie = 0, another = 0;
    HeldObject movie(buildMovie(&toolkitMovie, 7, -9));
    ASSERT_NE(movie.object, nullptr);
    EXPECT_TRUE(RuntimeObjectIsa(movie, LookupObjectDefinition(MovieClass())));
    EXPECT_EQ(movie.object->refCount, 1) << "one reference, the caller's";
    EXPECT_EQ(Movie(movie)->built[0], 7);
    EXPECT_EQ(Movie(movie)->built[1], -9);
    EXPECT_EQ(Movie(movie)->changed, 0);
    EXPECT_EQ(getMovieMovie(movie), &toolkitMovie);

    ZEFASetMovieMovie(movie, &another);
    EXPECT_EQ(getMovieMovie(movie), &another);
    markMovieDirty(movie);
    EXPECT_EQ(Movie(movie)->changed, 1);

    // A movie made by the language has no toolkit movie, and none is
    // loaded for it.
    HeldObject plain(CreateInstance(MovieClass()));
    EXPECT_EQ(getMovieMovie(plain), nullptr);

    // No object, or one of another class, is left alone.
    EXPECT_EQ(getMovieMovie(nullptr), nullptr);
    ZEFASetMovieMovie(nullptr, &another);
    markMovieDirty(nullptr);
    HeldObject player(CreateInstance(NotePlayerClass()));
    const std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(player.object),
                                            reinterpret_cast<unsigned char*>(player.object) + 112);
    EXPECT_EQ(getMovieMovie(player), nullptr);
    ZEFASetMovieMovie(player, &another);
    markMovieDirty(player);
    EXPECT_EQ(std::vector<unsigned char>(reinterpret_cast<unsigned char*>(player.object),
                                         reinterpret_cast<unsigned char*>(player.object) + 112),
              before);
}

// Plug-ins link against these: they must be there for the dynamic linker
// under their plain names.
TEST(AppHostExports, TheMovieFunctionsPluginsLinkAgainst)
{
    const std::set<std::string> exported = DynamicSymbols(APPHOST, "--defined-only");
    ASSERT_GT(exported.size(), 100u) << "nm lists the executable's symbols";
    for (const char* name : {"getMovieMovie", "ZEFASetMovieMovie", "buildMovie", "markMovieDirty", "ZEFAenterMovies"})
        EXPECT_EQ(exported.count(name), 1u) << name;
}

}  // namespace
