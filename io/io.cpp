// The file-format library; its parts live in the files beside this one.
