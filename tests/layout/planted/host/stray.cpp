// A host file outside every part.
