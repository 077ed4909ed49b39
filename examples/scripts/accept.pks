; Ask the user to accept the distribution now: Refuse (allowed here) and
; Postpone stop the package with exit status 2 and 3. Then ask whether to
; restart when done; the answer is stored as RESTART (Yes or No).
OLE_OA1, BatchEditor, QueryUser, 1.00.00, 67, -The editor 4.0 will now be installed. Please save your work., Allow
OLE_OA1, BatchEditor, PromptUser, 1.00.00, 68, -RESTART, Restart the computer when the installation is done?, Yes/No
