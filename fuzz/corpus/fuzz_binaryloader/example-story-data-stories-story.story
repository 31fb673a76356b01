story.story.bytes

A night at the docks,Get past the harbor guard and onto the pier.RdocksideZdocksidex