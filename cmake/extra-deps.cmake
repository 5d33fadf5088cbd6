# Libraries that individual layers add (shader compiler, dialog drawing).
