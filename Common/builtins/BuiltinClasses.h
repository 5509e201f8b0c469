// The class builders and registration functions of the language built-ins
// that start-up registers.
#pragma once

class ObjectDefinition;

ObjectDefinition* CollectionElementClass();
ObjectDefinition* CollectionClass();
ObjectDefinition* DateClass();
ObjectDefinition* MemoryBlockClass();
ObjectDefinition* VariantClass();
ObjectDefinition* DictionaryClass();
ObjectDefinition* RandomClass();
ObjectDefinition* EndOfLineClass();
ObjectDefinition* TextEncodingClass();
ObjectDefinition* TextConverterClass();
ObjectDefinition* EncodingsClass();
// Registers the Bitwise module.
void InitBitwiseClass();
