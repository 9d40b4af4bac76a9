// The widgets library; its features live in the folders beside this file.
