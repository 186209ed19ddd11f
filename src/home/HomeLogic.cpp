// The home logic library until its first source lands.
