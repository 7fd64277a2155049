@echo off
rem A small program that the menu starts: shows what system this is, in the
rem console window that Windows gives a batch file. The Linux launcher starts
rem about.sh in its place.
echo About this computer
echo.
ver
echo Started from: %CD%
echo.
pause
