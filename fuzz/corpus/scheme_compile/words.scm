/* c */ %%words
'if' '[^a-z]' 1
'else' '' 2 [0, 3..4]
// end
