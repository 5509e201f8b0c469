// The movie layer as the pane framework sees it. No movie toolkit exists on
// this platform, so no movie ever plays.
#pragma once

class SubPane;

// Stops the movies playing in the pane: none ever does here.
void KillMovie(SubPane* pane);
