namespace html {}
