namespace Notes {
    /** A note with a title, a body and tags. */
    public class Note : Object {
        public string title { get; set; }
        public string body { get; set; default = ""; }
        private GenericArray<string> tags = new GenericArray<string> ();

        public signal void changed ();

        public Note (string title) {
            this.title = title;
        }

        public void tag (string name) {
            tags.add (name);
            changed ();
        }

        public bool has_tag (string name) {
            foreach (var t in tags.data) {
                if (t == name) {
                    return true;
                }
            }
            return false;
        }
    }

    public enum Priority {
        LOW,
        NORMAL,
        HIGH
    }
}
