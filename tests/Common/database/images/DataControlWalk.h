// What the DataControl application (datacontrol_image.c) shows as it walks,
// edits, saves and deletes rows, after making its table: the same on every
// engine, whose own lines come before it.
#pragma once

// The first run, from the three rows inserted on.
inline const char* DataControlFirstWalk()
{
    return R"(INSERT INTO people (name, city, id) VALUES ('Ann', 'Oslo', 1) -> 0
INSERT INTO people (name, city, id) VALUES ('Bob', 'Bergen', 2) -> 0
INSERT INTO people (name, city, id) VALUES ('Cy', 'Cork', 3) -> 0
COMMIT -> 0
Reposition 1
opened: row 1 of 3: Ann, Oslo
Reposition 2
next: row 2 of 3: Bob, Bergen
Update
Reposition 3
edited and next: row 3 of 3: Cy, Cork
Reposition 1
first: row 1 of 3: Ann, Oslo
Reposition 1
Delete
deleted: row 1 of 2: Bob, Paris
Reposition 2
last: row 2 of 2: Cy, Cork
table: Bob,Paris Cy,Cork
main loop ended
)";
}

// The second run, over the file the first one left.
inline const char* DataControlSecondWalk()
{
    return R"(Reposition 1
opened: row 1 of 2: Bob, Paris
table: Bob,Paris Cy,Cork
main loop ended
)";
}
