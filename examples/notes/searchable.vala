namespace Notes {
    /** Anything a search can look into. */
    public interface Searchable : Object {
        public abstract bool matches (string word);

        public bool matches_all (string[] words) {
            foreach (var word in words) {
                if (!matches (word)) {
                    return false;
                }
            }
            return true;
        }
    }
}
