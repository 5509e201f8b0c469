// The class builders and registration functions of the database framework
// that start-up registers.
#pragma once

class ObjectDefinition;

ObjectDefinition* DatabaseClass();
ObjectDefinition* DatabaseQueryClass();
ObjectDefinition* DataControlActionClass();
ObjectDefinition* DataControlClass();
void CreateDatabaseClasses();
void CreateDataBindClasses();
