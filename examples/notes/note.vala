namespace Notes {
    /** How urgent a note is. */
    public enum Priority {
        LOW,
        NORMAL,
        HIGH;

        public string to_label () {
            switch (this) {
            case HIGH:
                return "!";
            case LOW:
                return "-";
            default:
                return " ";
            }
        }
    }

    /** A note with a title, a body, tags and a priority. */
    public class Note : Object, Searchable {
        public string title { get; set; }
        public string body { get; set; default = ""; }
        public Priority priority { get; set; default = Priority.NORMAL; }
        public int64 created { get; construct; }
        private GenericArray<string> tags = new GenericArray<string> ();

        /** Emitted when a tag is added. */
        public signal void tagged (string tag);

        public Note (string title) {
            Object (title: title, created: Clock.now ());
        }

        public void tag (string name) {
            if (!has_tag (name)) {
                tags.add (name);
                tagged (name);
            }
        }

        public bool has_tag (string name) {
            foreach (unowned string t in tags.data) {
                if (t == name) {
                    return true;
                }
            }
            return false;
        }

        public bool matches (string word) {
            return word in title || word in body || has_tag (word);
        }
    }
}
