[indent=4]
// Finding notes by the words they contain.
namespace Notes
    class Search : Object
        prop words : array of string

        construct (query : string)
            words = query.split (" ")

        def run (shelf : Shelf of Note) : Shelf of Note
            var found = new Shelf of Note
            for var i = 0 to (shelf.size - 1)
                var note = shelf.get (i)
                if note.matches_all (words)
                    found.add (note)
            return found
