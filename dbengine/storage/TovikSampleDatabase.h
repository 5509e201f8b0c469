// The statements that fill a new database with its sample rows. Each runs
// with a status of its own and answers it; the filler does not look at it.
#pragma once

#include "Universal/QZString.h"
#include "dbengine/storage/TovikStatus.h"

class TovikDatabase;

TovikStatus ExecuteSampleSQL(const string& sql, TovikDatabase& database);
TovikStatus AddSampleMovieRow(const string& title, const string& director, long year,
                              TovikDatabase& database);
TovikStatus AddSampleActorRow(const string& name, unsigned long movieRowID,
                              TovikDatabase& database);
