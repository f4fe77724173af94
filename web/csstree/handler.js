// Adapting imported style sheets to the article's theme layout. Filled in with the
// theme importer; present so the asset table is complete.
